ents = {{title = ", injected = true, x = "}, {count = 1e300, speed_rational = 0/0}}
extra = 1
