-- Run by ardour7-lua: a new session with one stereo track fed by "Hushwell Test Signal" and, after
-- it, Hushwell in the format given by HUSHWELL_FORMAT (LV2, VST3 or none), with threshold -15 dB
-- and range 6 dB set through Ardour's own controls (the LV2's control ports take plain values, the
-- VST3's normalised ones: 0.75 and 0.25, exact in both directions). Every control is printed as
-- Ardour reads it, "control: <label> = <value>".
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

	local settings = { LV2 = { Threshold = -15, Range = 6 }, VST3 = { Threshold = 0.75, Range = 0.25 } }
	-- Ardour numbers the controls it shows (nth_parameter); its own, such as lv2:enabled, are not among them.
	local shown = 0
	while true do
		local port, found = instance:nth_parameter (shown, true)
		if not found[2] then break end
		local label = instance:parameter_label (port)
		if instance:parameter_is_input (port) then
			if settings[format][label] then ARDOUR.LuaAPI.set_processor_param (plugin, shown, settings[format][label]) end
			print ("control: " .. label .. " = " .. ARDOUR.LuaAPI.get_processor_param (plugin, shown))
		end
		shown = shown + 1
	end
end

s:save_state ("", false, false, false, false, false)
close_session ()
print ("ok: session " .. dir .. " with " .. format)
