-- Random numbers over a range near the limits of an int: the test stand-in of the platform
-- added the two bounds with a signed overflow (UndefinedBehaviorSanitizer).
r = RandRange(2147483647, 200000000)
r = RandRange(-2147483648, -1)
