-- Run by ardour7-lua: a new session with one stereo track fed by "Hushwell Test Signal" and, after
-- it, Hushwell in the format given by HUSHWELL_FORMAT (LV2, VST3 or none). The VST3 gets set
-- parameters: threshold -15 dB and range 6 dB (normalised 0.75 and 0.25, exact in both directions);
-- the LV2 keeps its defaults, as its parameters are no ports Ardour's Lua can set.
local dir = os.getenv ("HUSHWELL_SESSION_DIR")
local format = os.getenv ("HUSHWELL_FORMAT")
local uri = os.getenv ("HUSHWELL_LV2_URI")

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local s = create_session (dir, "t", 48000)
if not s then print ("FAIL: no session") return end
local track = s:new_audio_track (2, 2, nil, 1, "voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()

local signal = ARDOUR.LuaAPI.new_luaproc (s, "Hushwell Test Signal")
if signal:isnil () then print ("FAIL: no test signal processor") return end
track:add_processor_by_index (signal, 0, nil, true)

if format ~= "none" then
	local plugin
	if format == "LV2" then
		plugin = ARDOUR.LuaAPI.new_plugin (s, uri, ARDOUR.PluginType.LV2, "")
	else
		-- VST3 plug-ins are looked up by name; the maker tells ours from any other of that name.
		plugin = ARDOUR.LuaAPI.new_plugin (s, "Hushwell", ARDOUR.PluginType.VST3, "")
	end
	if plugin:isnil () then print ("FAIL: Ardour found no Hushwell " .. format) return end
	local instance = plugin:to_insert ():plugin (0)
	if instance:maker () ~= "velmora" then print ("FAIL: the plug-in found is not ours: " .. instance:maker ()) return end
	track:add_processor_by_index (plugin, 1, nil, true)

	if format == "VST3" then
		for i = 0, instance:parameter_count () - 1 do
			local label = instance:parameter_label (i)
			if label == "Threshold" then ARDOUR.LuaAPI.set_processor_param (plugin, i, 0.75) end
			if label == "Range" then ARDOUR.LuaAPI.set_processor_param (plugin, i, 0.25) end
		end
	end
end

s:save_state ("", false, false, false, false, false)
close_session ()
print ("ok: session " .. dir .. " with " .. format)
