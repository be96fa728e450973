-- A preset of Ardour's own (its "+" button) saved from the plug-in and
-- recalled in a headless Ardour, with the VST3.
-- VLK_STAGE=first creates the session, sets the controls, saves the preset
-- "mine", changes the controls and recalls the preset; VLK_STAGE=second
-- loads that session in a new process, changes the controls and recalls the
-- preset again. Each writes the plug-in's control values as Ardour shows
-- them (name<TAB>value lines) to VLK_VALUES_FILE with the suffix ".saved"
-- (first stage only) or ".recalled", and creates VLK_DONE_FILE at the end.
-- Settings come from the environment: VLK_STAGE, VLK_SESSION_DIR,
-- VLK_PLUGIN_ID, VLK_PRESET_VALUES and VLK_OTHER_VALUES ("name=position;..."
-- with positions from 0 to 1 of a control's range), VLK_VALUES_FILE and
-- VLK_DONE_FILE.

dofile (os.getenv ("VLK_ARDOUR_SCRIPTS") .. "/session_common.lua")

local stage = env ("VLK_STAGE")

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:current_backend_name () == "Dummy", "the Dummy backend is not available")

local function wait_for_cycles (n)
	assert (ARDOUR.LuaAPI.wait_for_process_callback (n, 10000), "the engine does not run")
end

if stage == "first" then
	assert (create_session (env ("VLK_SESSION_DIR"), "preset", 48000), "could not create the session")
	local tracks = Session:new_audio_track (2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	local plugin = ARDOUR.LuaAPI.new_plugin (Session, env ("VLK_PLUGIN_ID"), ARDOUR.PluginType.VST3, "")
	assert (not plugin:isnil (), "the plug-in under test did not load")
	tracks:front ():add_processor_by_index (plugin, 0, nil, true)
	plugin, tracks = nil, nil
else
	assert (load_session (env ("VLK_SESSION_DIR"), "preset"), "could not load the session")
end
wait_for_cycles (4)

local processor = Session:route_by_name ("Track"):nth_plugin (0)
assert (not processor:isnil (), "the plug-in is missing")
local plugin = processor:to_insert ():plugin (0)
local automatable = processor:to_automatable ()

local function controls ()
	local list = {}
	for parameter in automatable:all_automatable_params ():iter () do
		local ac = automatable:automation_control (parameter, false)
		if not ac:isnil () then
			list[ac:name ()] = ac
		end
	end
	return list
end

local function set_controls (changes)
	local all = controls ()
	for name, position in changes:gmatch ("([^=;]+)=([^;]+)") do
		local ac = assert (all[name], "no control named " .. name)
		local d = ac:desc ()
		local value = d.lower + tonumber (position) * (d.upper - d.lower)
		if d.integer_step == true or d.toggled then
			value = math.floor (value + 0.5)
		end
		ac:set_value (value, PBD.GroupControlDisposition.NoGroup)
	end
	-- Enough cycles for every change to reach the plug-in and settle.
	wait_for_cycles (8)
end

local function write_values (suffix)
	local out = assert (io.open (env ("VLK_VALUES_FILE") .. suffix, "w"))
	local names = {}
	local all = controls ()
	for name in pairs (all) do names[#names + 1] = name end
	table.sort (names)
	for _, name in ipairs (names) do
		out:write (string.format ("%s\t%.6f\n", name, all[name]:get_value ()))
	end
	out:close ()
end

if stage == "first" then
	set_controls (env ("VLK_PRESET_VALUES"))
	assert (plugin:save_preset ("mine").valid, "the preset was not saved")
	write_values (".saved")
end

set_controls (env ("VLK_OTHER_VALUES"))
-- The test's time limit ends a recall that never returns.
local record = plugin:preset_by_label ("mine")
assert (record and record.valid, "no preset named mine")
print ("recalling the preset")
io.stdout:flush ()
assert (plugin:load_preset (record), "the preset did not load")
print ("recalled")
wait_for_cycles (8)
write_values (".recalled")

if stage == "first" then
	Session:save_state ("")
end
assert (io.open (env ("VLK_DONE_FILE"), "w")):close ()

automatable, plugin, processor = nil, nil, nil
collectgarbage ()
close_session ()
quit ()
