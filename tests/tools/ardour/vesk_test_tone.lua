ardour {
	["type"]    = "dsp",
	name        = "Vesk Test Tone",
	category    = "Instrument",
	license     = "MIT",
	author      = "Vesk Audio",
	description = [[Two tones, one per channel, from the moment the transport starts rolling, silence while it stands: every export of the same range hears the same signal.]]
}

function dsp_ioconfig () return { { audio_in = 0, audio_out = 2 } } end

local rate = 48000
local position = 0
local rolling = false

function dsp_init (r) rate = r end

-- Left 0.3 sin (2 pi 440 t), right 0.2 sin (2 pi 660 t), t the time since the
-- transport started.
function dsp_run (ins, outs, n_samples)
	local now = Session:transport_rolling ()
	if now and not rolling then position = 0 end
	rolling = now
	local left, right = {}, {}
	for s = 1, n_samples do
		if rolling then
			local t = position / rate
			left[s] = 0.3 * math.sin (2 * math.pi * 440 * t)
			right[s] = 0.2 * math.sin (2 * math.pi * 660 * t)
			position = position + 1
		else
			left[s] = 0
			right[s] = 0
		end
	end
	outs[1]:set_table (left, n_samples)
	outs[2]:set_table (right, n_samples)
end
