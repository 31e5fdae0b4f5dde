-- Run by ardour7-lua: what users did in one Ardour process. A new session with a stereo track fed by
-- "Hushwell Test Signal" is exported plain; then with the formats of HUSHWELL_FORMATS ("LV2 VST3", in
-- that order, or "none") inserted after the signal it is exported again, with all of them deactivated,
-- and, after they are activated again, saved, closed and reopened, once more. Each export covers the
-- first HUSHWELL_SECONDS seconds as float WAV into HUSHWELL_EXPORT_DIR, named plain, active,
-- deactivated and reopened; a line "ok: ..." follows each step.
local dir = os.getenv ("HUSHWELL_SESSION_DIR")
local out = os.getenv ("HUSHWELL_EXPORT_DIR")
local uri = os.getenv ("HUSHWELL_LV2_URI")
local seconds = tonumber (os.getenv ("HUSHWELL_SECONDS") or "3")
local insert_hushwell = dofile (os.getenv ("HUSHWELL_ARDOUR_SCRIPTS") .. "/hushwell_insert.lua")
-- tests/ardour/export/hushwell-float.preset, installed in the private HOME.
local float_wav_preset = "8a4f2e61-3b7d-4c9a-a2e5-6f1d0b9c7e42"
local rate = 48000

-- Each line is flushed at once: Ardour may still crash after it.
local function say (line) print (line) io.stdout:flush () end
local function fail (message) say ("FAIL: " .. message) os.exit (1) end

-- Ardour 7.3 corrupts its heap when it frees an exporter (a double free in ~PortExportChannel):
-- every exporter is kept to the end, and the process exits without freeing them.
local exporters = {}
local function export (session, name)
	local exporter = session:simple_export ()
	exporters[#exporters + 1] = exporter
	exporter:set_range (0, seconds * rate)
	exporter:set_folder (out)
	exporter:set_name (name)
	if not exporter:set_preset (float_wav_preset) then fail ("Ardour does not know the float WAV export preset") end
	if not exporter:run_export () then fail ("the " .. name .. " export failed") end
	say ("ok: exported " .. name)
end

-- The inserted plug-ins, in the track's order.
local function hushwell_inserts (track)
	local found = {}
	local i = 0
	while true do
		local processor = track:nth_plugin (i)
		if processor:isnil () then break end
		if processor:to_insert ():plugin (0):maker () == "velmora" then found[#found + 1] = processor end
		i = i + 1
	end
	return found
end

-- What Lua holds of a session (tracks, processors, exporters) must be gone before the session is
-- closed: each session's work is one function, and its garbage is collected before closing.
local function close ()
	collectgarbage ()
	collectgarbage ()
	close_session ()
end

local formats = {}
for format in string.gmatch (os.getenv ("HUSHWELL_FORMATS"), "%S+") do
	if format ~= "none" then formats[#formats + 1] = format end
end

local function make_export_and_save (s)
	local track = s:new_audio_track (2, 2, nil, 1, "voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
	local signal = ARDOUR.LuaAPI.new_luaproc (s, "Hushwell Test Signal")
	if signal:isnil () then fail ("no test signal processor") end
	track:add_processor_by_index (signal, 0, nil, true)
	export (s, "plain")

	for index, format in ipairs (formats) do
		local plugin, reason = insert_hushwell (s, track, format, uri, index)
		if not plugin then fail (reason) end
	end
	if #hushwell_inserts (track) ~= #formats then fail ("the track holds " .. #hushwell_inserts (track) .. " Hushwell inserts") end
	export (s, "active")

	for _, processor in ipairs (hushwell_inserts (track)) do processor:deactivate () end
	export (s, "deactivated")
	for _, processor in ipairs (hushwell_inserts (track)) do
		processor:activate ()
		if not processor:active () then fail ("Ardour did not activate " .. processor:name ()) end
	end
	s:save_state ("", false, false, false, false, false)
end

local function export_reopened (s)
	local inserts = hushwell_inserts (s:route_by_name ("voice"):to_track ())
	if #inserts ~= #formats then fail ("the reopened track holds " .. #inserts .. " Hushwell inserts") end
	for _, processor in ipairs (inserts) do
		if not processor:active () then fail (processor:name () .. " came back deactivated") end
	end
	export (s, "reopened")
end

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local s = create_session (dir, "t", rate)
if not s then say ("FAIL: no session") os.exit (1) end
make_export_and_save (s)
close ()
say ("ok: saved and closed")

s = load_session (dir, "t")
if not s then say ("FAIL: the saved session does not open") os.exit (1) end
export_reopened (s)
close ()
say ("ok: closed")
-- The engine's thread stops before the libraries' destructors run.
AudioEngine:stop (false)
os.exit (0)
