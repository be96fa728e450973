-- Renders noise through the plug-in in a headless Ardour session and exports
-- the master bus to a float WAV file. Settings come from the environment:
-- VLK_SESSION_DIR, VLK_PLUGIN_TYPE (LV2 or VST3), VLK_PLUGIN_ID (LV2 URI or
-- VST3 name), VLK_NOISE_DB, VLK_GAIN_DB, VLK_SECONDS, VLK_RATE, VLK_OUT_DIR,
-- VLK_EXPORT_PRESET (the export preset's id) and VLK_PRESET_FILE (the preset,
-- installed into Ardour's configuration folder once the session exists).

dofile (os.getenv ("VLK_ARDOUR_SCRIPTS") .. "/session_common.lua")

local rate = math.tointeger (tonumber (env ("VLK_RATE")))
local seconds = tonumber (env ("VLK_SECONDS"))

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:current_backend_name () == "Dummy", "the Dummy backend is not available")

local session = create_session (env ("VLK_SESSION_DIR"), "render", rate)
assert (session, "could not create the session")

install_export_preset ()

tracks = Session:new_audio_track (2, 2, nil, 1, "Noise", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
track = tracks:front ()

noise = ARDOUR.LuaAPI.new_luaproc (Session, "ACE Noise")
assert (not noise:isnil (), "ACE Noise is missing")
track:add_processor_by_index (noise, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param (noise, 0, tonumber (env ("VLK_NOISE_DB")))

amp = ARDOUR.LuaAPI.new_luaproc (Session, "ACE Amplifier")
assert (not amp:isnil (), "ACE Amplifier is missing")
track:add_processor_by_index (amp, 1, nil, true)
ARDOUR.LuaAPI.set_processor_param (amp, 0, tonumber (env ("VLK_GAIN_DB")))

local ptype = env ("VLK_PLUGIN_TYPE") == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
plugin = ARDOUR.LuaAPI.new_plugin (Session, env ("VLK_PLUGIN_ID"), ptype, "")
assert (not plugin:isnil (), "the plug-in under test did not load")
track:add_processor_by_index (plugin, 2, nil, true)
print ("loaded " .. plugin:display_name ())

Session:save_state ("")

export = Session:simple_export ()
assert (export:set_preset (env ("VLK_EXPORT_PRESET")), "unknown export preset")
export:set_folder (env ("VLK_OUT_DIR"))
export:set_name ("render")
export:set_range (0, math.tointeger (rate * seconds))
assert (export:run_export (), "export failed")

-- Drop every reference into the session before closing it: Lua would
-- otherwise free the track after the session has gone.
export, plugin, amp, noise, track, tracks = nil, nil, nil, nil, nil, nil
collectgarbage ()
close_session ()
quit ()
