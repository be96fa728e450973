-- Reopens a session saved by an earlier build of the LV2 (VLK_SESSION_DIR,
-- VLK_SESSION_NAME), the plug-in second on its track "Sine" after the test
-- sine, lets it play a few cycles, makes the host's first change if
-- VLK_CHANGE says one ("name=value", the value in the control's own unit),
-- and exports VLK_SECONDS of it; with VLK_SAVE=1 it saves the session then.
-- Creates VLK_DONE_FILE once the render is written.

dofile (os.getenv ("VLK_ARDOUR_SCRIPTS") .. "/session_common.lua")

local rate = 48000

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:current_backend_name () == "Dummy", "the Dummy backend is not available")
assert (load_session (env ("VLK_SESSION_DIR"), env ("VLK_SESSION_NAME")), "could not load the session")
install_export_preset ()
assert (ARDOUR.LuaAPI.wait_for_process_callback (8, 10000), "the engine does not run")

local track = Session:route_by_name ("Sine")
assert (not track:isnil (), "the track is missing")
local insert = track:nth_plugin (1):to_insert ()
assert (not insert:isnil (), "the plug-in is missing")

local change = os.getenv ("VLK_CHANGE") or ""
if change ~= "" then
	local name, value = change:match ("^([^=]+)=(.+)$")
	local automatable = insert:to_automatable ()
	local processor = insert:plugin (0)
	local control = nil
	for p in automatable:all_automatable_params ():iter () do
		if p:type () == ARDOUR.AutomationType.PluginAutomation and processor:parameter_label (p:id ()) == name then
			control = automatable:automation_control (p, false)
		end
	end
	assert (control, "no control named " .. name)
	control:set_value (tonumber (value), PBD.GroupControlDisposition.NoGroup)
	assert (ARDOUR.LuaAPI.wait_for_process_callback (8, 10000), "the engine does not run")
	control = nil
end

if os.getenv ("VLK_SAVE") == "1" then
	Session:save_state ("")
end

local export = Session:simple_export ()
assert (export:set_preset (env ("VLK_EXPORT_PRESET")), "unknown export preset")
export:set_folder (env ("VLK_OUT_DIR"))
export:set_name ("render")
export:set_range (0, math.tointeger (rate * tonumber (env ("VLK_SECONDS"))))
assert (export:run_export (), "export failed")
assert (io.open (env ("VLK_DONE_FILE"), "w")):close ()

export, insert, track = nil, nil, nil
