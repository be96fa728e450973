ardour {
	["type"]    = "dsp",
	name        = "VLK Test Signal",
	category    = "Utility",
	license     = "MIT",
	author      = "Velkorin",
	description = [[A -1 dBFS 1 kHz sine, amplitude-modulated at 3 Hz, fixed to the timeline: sample n of the timeline is always the same value, so a render shows how far a plug-in delayed it.]]
}

function dsp_ioconfig ()
	return { { audio_in = -1, audio_out = -1 } }
end

local rate = 48000

function dsp_init (r)
	rate = r
end

function dsp_run (ins, outs, n_samples)
	local start = Session:transport_sample ()
	local peak = 10 ^ (-1 / 20)
	for c = 1, #outs do
		local out = outs[c]:array ()
		for i = 1, n_samples do
			local n = start + i - 1
			out[i] = peak * math.sin (2 * math.pi * 1000 * n / rate) * (0.75 + 0.25 * math.sin (2 * math.pi * 3 * n / rate))
		end
	end
end
