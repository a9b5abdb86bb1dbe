-- Texts that fail one after another, each run from outside every call: an error left on the
-- stack by each would fill the few slots there are, and the next call would write past them.
error('failed 0')
--step
this is not lua 1
--step
error('failed 2')
--step
this is not lua 3
--step
error('failed 4')
--step
this is not lua 5
--step
error('failed 6')
--step
this is not lua 7
--step
error('failed 8')
--step
this is not lua 9
--step
error('failed 10')
--step
this is not lua 11
--step
error('failed 12')
--step
this is not lua 13
--step
error('failed 14')
--step
this is not lua 15
--step
error('failed 16')
--step
this is not lua 17
--step
error('failed 18')
--step
this is not lua 19
--step
error('failed 20')
--step
this is not lua 21
--step
error('failed 22')
--step
this is not lua 23
--step
error('failed 24')
--step
this is not lua 25
--step
error('failed 26')
--step
this is not lua 27
--step
error('failed 28')
--step
this is not lua 29
