-- The hint button's tasks, in order. The demo has none.
tasks = {}
