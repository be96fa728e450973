-- The session the window test opens in Ardour's window: the plug-in on one
-- track, saved as it comes; then, as the snapshot "expected", the same
-- session with VLK_PROGRAM picked here, where no editor was ever opened
-- (that pick always returned), for the values the window's pick must give.
-- Settings come from the environment: VLK_SESSION_DIR, VLK_PLUGIN_TYPE (LV2
-- or VST3), VLK_PLUGIN_ID, VLK_PROGRAM and VLK_DONE_FILE (created once both
-- are saved).

dofile (os.getenv ("VLK_ARDOUR_SCRIPTS") .. "/session_common.lua")

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:current_backend_name () == "Dummy", "the Dummy backend is not available")

local function wait_for_cycles (n)
	assert (ARDOUR.LuaAPI.wait_for_process_callback (n, 10000), "the engine does not run")
end

assert (create_session (env ("VLK_SESSION_DIR"), "window", 48000), "could not create the session")
local tracks = Session:new_audio_track (2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local ptype = env ("VLK_PLUGIN_TYPE") == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local plugin = ARDOUR.LuaAPI.new_plugin (Session, env ("VLK_PLUGIN_ID"), ptype, "")
assert (not plugin:isnil (), "the plug-in under test did not load")
tracks:front ():add_processor_by_index (plugin, 0, nil, true)
if os.getenv ("VLK_INACTIVE") == "1" then
	plugin:deactivate ()
end
plugin, tracks = nil, nil
wait_for_cycles (4)
Session:save_state ("")

plugin = Session:route_by_name ("Track"):nth_plugin (0):to_insert ():plugin (0)
local record = plugin:preset_by_label (env ("VLK_PROGRAM"))
assert (record and record.valid, "no program named " .. env ("VLK_PROGRAM"))
assert (plugin:load_preset (record), "the program did not load")
-- Enough cycles for the program's values to reach Ardour (a block tells them).
wait_for_cycles (8)
Session:save_state ("expected")
assert (io.open (env ("VLK_DONE_FILE"), "w")):close ()

plugin = nil
collectgarbage ()
close_session ()
quit ()
