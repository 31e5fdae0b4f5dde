ardour { ["type"] = "dsp", name = "Hushwell Test Signal", category = "Instrument", license = "GPL-3.0-or-later",
         author = "Hushwell tests",
         description = "A fixed stereo test signal, a function of the transport position: hashed noise, loud and soft in turns every 50 ms" }

function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end

-- Interleaved sample k: integer hashing, then steps that are exact in single precision.
local function sample (k)
	local x = (k * 2654435761) & 0xffffffff
	x = x ~ (x >> 13)
	x = (x * 0x5bd1e995) & 0xffffffff
	x = x ~ (x >> 15)
	local level = ((k // 4800) % 2 == 0) and 0.5 or 0.0625
	return level * ((x >> 8) / 8388608.0 - 1.0)
end

function dsp_run (ins, outs, n_samples)
	local rolling = Session:transport_rolling ()
	local start = math.tointeger (math.floor (Session:transport_sample ()))
	for c = 1, #outs do
		local a = outs[c]:array ()
		for i = 1, n_samples do
			if rolling then a[i] = sample (2 * (start + i - 1) + c - 1) else a[i] = 0 end
		end
	end
end
