-- Renders the test sine ("VLK Test Sine", its phase fixed to the timeline) at
-- VLK_FREQUENCY through the LV2 plug-in in a headless Ardour session, with
-- Threshold at -50 dB and one way of bypassing it, and exports the master bus
-- to a float WAV file. Settings come from the environment: VLK_SESSION_DIR,
-- VLK_PLUGIN_ID (the LV2 URI), VLK_CASE ("off", "on", "lane", "host" or
-- "lifted"),
-- VLK_RATE, VLK_SECONDS, VLK_FREQUENCY, VLK_OUT_DIR and VLK_EXPORT_PRESET
-- (the export preset's id). The sine's script and the export preset must be
-- in Ardour's configuration folder before it starts: it looks for scripts
-- only then. Once the file is
-- written, a file "rendered" beside it says so (Ardour may still die while it
-- closes, taking unflushed output with it).

local function env (name)
	local v = os.getenv (name)
	assert (v, name .. " is not set")
	return v
end

local rate = math.tointeger (tonumber (env ("VLK_RATE")))
local length = math.tointeger (rate * tonumber (env ("VLK_SECONDS")))
local case = env ("VLK_CASE")

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:current_backend_name () == "Dummy", "the Dummy backend is not available")

local session = create_session (env ("VLK_SESSION_DIR"), "bypass", rate)
assert (session, "could not create the session")

tracks = Session:new_audio_track (2, 2, nil, 1, "Signal", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
track = tracks:front ()

signal = ARDOUR.LuaAPI.new_luaproc (Session, "VLK Test Sine")
assert (not signal:isnil (), "the test sine script is missing")
track:add_processor_by_index (signal, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param (signal, 0, tonumber (env ("VLK_FREQUENCY")))

plugin = ARDOUR.LuaAPI.new_plugin (Session, env ("VLK_PLUGIN_ID"), ARDOUR.PluginType.LV2, "")
assert (not plugin:isnil (), "the plug-in under test did not load")
track:add_processor_by_index (plugin, 1, nil, true)
insert = plugin:to_insert ()

-- The plug-in's parameters are LV2 control ports, named by their names and
-- set in their own units.
controls = {}
local automatable = insert:to_automatable ()
local processor = insert:plugin (0)
for p in automatable:all_automatable_params ():iter () do
	if p:type () == ARDOUR.AutomationType.PluginAutomation then
		controls[processor:parameter_label (p:id ())] = automatable:automation_control (p, false)
	end
end
assert (controls.Threshold and controls.Bypass and controls.Makeup, "the plug-in's controls are missing")

controls.Threshold:set_value (-50.0, PBD.GroupControlDisposition.NoGroup)

if case == "on" then
	controls.Bypass:set_value (1.0, PBD.GroupControlDisposition.NoGroup)
elseif case == "lane" then
	-- The control itself stays Off: only the lane, played, says On.
	local lane = controls.Bypass:alist ()
	lane:add (Temporal.timepos_t (0), 1.0, false, true)
	lane:add (Temporal.timepos_t (2 * length), 1.0, false, true)
	controls.Bypass:set_automation_state (ARDOUR.AutoState.Play)
elseif case == "host" then
	-- Ardour drives the plug-in's lv2:enabled port.
	insert:enable (false)
elseif case == "lifted" then
	-- Ardour's own bypass played from a lane on the lv2:enabled port while
	-- the plug-in compresses with +18 dB of make-up: bypassed, lifted at a
	-- quarter of the render, bypassed at half, lifted at three quarters.
	controls.Makeup:set_value (18.0, PBD.GroupControlDisposition.NoGroup)
	local enabled = controls.Enabled
	assert (enabled, "the plug-in has no lv2:enabled port")
	local lane = enabled:alist ()
	local quarter = length // 4
	local value = 0.0
	lane:add (Temporal.timepos_t (0), value, false, true)
	for k = 1, 3 do
		lane:add (Temporal.timepos_t (k * quarter - 1), value, false, true)
		value = 1.0 - value
		lane:add (Temporal.timepos_t (k * quarter), value, false, true)
	end
	lane:add (Temporal.timepos_t (2 * length), value, false, true)
	enabled:set_automation_state (ARDOUR.AutoState.Play)
else
	assert (case == "off", "unknown case " .. case)
end

Session:save_state ("")

export = Session:simple_export ()
assert (export:set_preset (env ("VLK_EXPORT_PRESET")), "unknown export preset")
export:set_folder (env ("VLK_OUT_DIR"))
export:set_name ("render")
export:set_range (0, length)
assert (export:run_export (), "export failed")
local marker = assert (io.open (env ("VLK_OUT_DIR") .. "/rendered", "w"))
marker:close ()

-- Drop every reference into the session before closing it: Lua would
-- otherwise free the track after the session has gone.
export, controls, insert, plugin, signal, track, tracks = nil, nil, nil, nil, nil, nil, nil
collectgarbage ()
close_session ()
quit ()
