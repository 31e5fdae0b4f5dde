-- Run by ardour7-lua: a new session with one stereo track fed by "Hushwell Test Signal" and, after
-- it, Hushwell in each format HUSHWELL_FORMAT names in order (LV2, VST3, "LV2,VST3" or none), with
-- the settings of HUSHWELL_SETTINGS ("Threshold=-15;Range=6") made through Ardour's own controls (the LV2's control
-- ports take plain values, the VST3's normalised ones), then the preset steps of HUSHWELL_PRESETS
-- done through Ardour's preset calls ("save:My Vox;load:Default;load:My Vox"). Every control is
-- printed as Ardour reads it at the end, "control: <label> = <value>".
local dir = os.getenv ("HUSHWELL_SESSION_DIR")
local format = os.getenv ("HUSHWELL_FORMAT")
local uri = os.getenv ("HUSHWELL_LV2_URI")

-- "a=1;b=2" as ordered { name, value } pairs.
local function pairs_of (text)
	local list = {}
	for item in string.gmatch (text or "", "[^;]+") do
		local name, value = string.match (item, "^([^=:]+)[=:](.*)$")
		list[#list + 1] = { name, value }
	end
	return list
end

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local s = create_session (dir, "t", 48000)
if not s then print ("FAIL: no session") return end
local track = s:new_audio_track (2, 2, nil, 1, "voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()

local signal = ARDOUR.LuaAPI.new_luaproc (s, "Hushwell Test Signal")
if signal:isnil () then print ("FAIL: no test signal processor") return end
track:add_processor_by_index (signal, 0, nil, true)

local insert_hushwell = dofile (os.getenv ("HUSHWELL_ARDOUR_SCRIPTS") .. "/hushwell_insert.lua")

-- Adds Hushwell in one format at the given place after the signal, sets and prints its controls.
local function add_hushwell (format, position)
	local plugin, instance = insert_hushwell (s, track, format, uri, position)
	if not plugin then print ("FAIL: " .. instance) return false end

	-- Ardour numbers the controls (nth_parameter), outputs among them; calls on each input control.
	local function each_input (call)
		local shown = 0
		while true do
			local port, found = instance:nth_parameter (shown, true)
			if not found[2] then break end
			if instance:parameter_is_input (port) then call (shown, instance:parameter_label (port)) end
			shown = shown + 1
		end
	end

	for _, setting in ipairs (pairs_of (os.getenv ("HUSHWELL_SETTINGS"))) do
		local done = false
		each_input (function (shown, label)
			if label == setting[1] then done = ARDOUR.LuaAPI.set_processor_param (plugin, shown, tonumber (setting[2])) end
		end)
		if not done then print ("FAIL: Ardour did not set " .. setting[1] .. " to " .. setting[2]) return false end
	end
	for _, step in ipairs (pairs_of (os.getenv ("HUSHWELL_PRESETS"))) do
		local action, name = step[1], step[2]
		if action == "save" then
			if not instance:save_preset (name).valid then print ("FAIL: Ardour did not save the preset " .. name) return false end
		else
			local preset = instance:preset_by_label (name)
			if preset == nil or not instance:load_preset (preset) then print ("FAIL: Ardour did not load the preset " .. name) return false end
		end
		print ("preset: " .. action .. " " .. name)
	end
	each_input (function (shown, label)
		print ("control: " .. label .. " = " .. ARDOUR.LuaAPI.get_processor_param (plugin, shown))
	end)
	return true
end

local position = 1
for named in string.gmatch (format, "[^,]+") do
	if named ~= "none" then
		if not add_hushwell (named, position) then return end
		position = position + 1
	end
end

s:save_state ("", false, false, false, false, false)
close_session ()
print ("ok: session " .. dir .. " with " .. format)
