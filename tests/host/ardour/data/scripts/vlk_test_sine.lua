ardour {
	["type"]    = "dsp",
	name        = "VLK Test Sine",
	category    = "Utility",
	license     = "MIT",
	author      = "VLK Brisemont tests",
	description = [[A sine whose phase follows the transport position, so that every render of a session gets the same samples however long the engine ran before it]]
}

function dsp_params ()
	return
	{
		{ ["type"] = "input", name = "Frequency", min = 20, max = 20000, default = 375, unit = "Hz" },
		{ ["type"] = "input", name = "Gain", min = -90, max = 0, default = -1, unit = "dB" },
	}
end

function dsp_ioconfig ()
	return { { audio_in = -1, audio_out = -1 } }
end

local rate = 48000

function dsp_init (r)
	rate = r
end

function dsp_run (ins, outs, n_samples)
	local ctrl = CtrlPorts:array ()
	local a = {}

	if Session:transport_rolling () then
		local start = Session:transport_sample ()
		local amp = ARDOUR.DSP.dB_to_coefficient (ctrl[2])
		local inc = ctrl[1] / rate
		for s = 1, n_samples do
			-- The phase is taken modulo one period's worth of samples first, so
			-- that it stays exact however far the transport has run.
			local t = ((start + s - 1) * inc) % 1.0
			a[s] = amp * math.sin (t * 2 * math.pi)
		end
	else
		for s = 1, n_samples do a[s] = 0 end
	end

	for c = 1, #outs do
		outs[c]:set_table (a, n_samples)
	end
end
