ents = {
	{
		count = 3,
		speed_rational = 0.500000,
		title = "a \"quoted\" \\ title\r\n",
		["end"] = "x",
		["a key"] = "y",
		shown = true,
		target_obj = "door",
		group_objlst = "a b",
		corners = {
			1.000000,
			-2.500000,
			1e999,
			inner = {
				depth = 7,
			},
		},
	},
	{
		title = "\000\027]]",
	},
}
