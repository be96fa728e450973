-- One half of a session round trip through the plug-in in a headless Ardour.
-- VLK_STAGE=save creates the session, feeds it the test sine, selects a
-- program and changes controls as a user would, renders and saves it;
-- VLK_STAGE=reopen loads that session in a new process and renders it again;
-- it also reopens a session saved elsewhere with the plug-in first on its
-- only track, maybe switched off (VLK_SESSION_NAME and VLK_TRACK set: the
-- sine is put before the plug-in, which is switched on, unsaved).
-- Each stage writes the plug-in's control values as Ardour shows them
-- (name<TAB>value<TAB>lower<TAB>upper<TAB>text lines) to VLK_VALUES_FILE, the
-- save stage also those right after the program to VLK_VALUES_FILE.program,
-- and creates VLK_DONE_FILE once its render is written.
-- Settings come from the environment: VLK_STAGE, VLK_SESSION_DIR,
-- VLK_PLUGIN_TYPE (LV2 or VST3), VLK_PLUGIN_ID, VLK_PROGRAM (a program's name,
-- or empty), VLK_CHANGES ("name=position;..." with positions from 0 to 1 of a
-- control's range, "name=a,b" for a change to a and then to b; controls go
-- by their names), VLK_SECONDS,
-- VLK_OUT_DIR, VLK_EXPORT_PRESET, VLK_PRESET_FILE, VLK_VALUES_FILE and
-- VLK_DONE_FILE.

dofile (os.getenv ("VLK_ARDOUR_SCRIPTS") .. "/session_common.lua")

local rate = 48000
local seconds = tonumber (env ("VLK_SECONDS"))
local stage = env ("VLK_STAGE")

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:current_backend_name () == "Dummy", "the Dummy backend is not available")

local function wait_for_cycles (n)
	assert (ARDOUR.LuaAPI.wait_for_process_callback (n, 10000), "the engine does not run")
end

if stage == "save" then
	assert (create_session (env ("VLK_SESSION_DIR"), "roundtrip", rate), "could not create the session")

	install_export_preset ()

	local tracks = Session:new_audio_track (2, 2, nil, 1, "Sine", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	local track = tracks:front ()

	local sine = ARDOUR.LuaAPI.new_luaproc (Session, "VLK Test Sine")
	assert (not sine:isnil (), "the test sine script is missing")
	track:add_processor_by_index (sine, 0, nil, true)

	local ptype = env ("VLK_PLUGIN_TYPE") == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
	local plugin = ARDOUR.LuaAPI.new_plugin (Session, env ("VLK_PLUGIN_ID"), ptype, "")
	assert (not plugin:isnil (), "the plug-in under test did not load")
	track:add_processor_by_index (plugin, 1, nil, true)
	sine, plugin, track, tracks = nil, nil, nil, nil
	wait_for_cycles (4)
else
	assert (load_session (env ("VLK_SESSION_DIR"), os.getenv ("VLK_SESSION_NAME") or "roundtrip"), "could not load the session")
	if os.getenv ("VLK_TRACK") then
		install_export_preset ()
		local sine = ARDOUR.LuaAPI.new_luaproc (Session, "VLK Test Sine")
		assert (not sine:isnil (), "the test sine script is missing")
		Session:route_by_name (env ("VLK_TRACK")):add_processor_by_index (sine, 0, nil, true)
		sine = nil
	end
	wait_for_cycles (4)
end

local track = Session:route_by_name (os.getenv ("VLK_TRACK") or "Sine")
assert (not track:isnil (), "the track is missing")
local processor = track:nth_plugin (1)
assert (not processor:isnil (), "the plug-in is missing")
local insert = processor:to_insert ()
if os.getenv ("VLK_TRACK") then
	processor:activate ()
end
local automatable = processor:to_automatable ()

local function controls ()
	local list = {}
	for parameter in automatable:all_automatable_params ():iter () do
		local ac = automatable:automation_control (parameter, false)
		if not ac:isnil () then
			-- An LV2 property's control is named by its URI: keep the
			-- parameter's id at its end.
			list[ac:name ():match ("^property%-.*:([^:]+)$") or ac:name ()] = ac
		end
	end
	return list
end

-- One line per control: name, value, the range's ends and the value's text
-- as Ardour shows it (a choice's label).
function write_values (path)
	local out = assert (io.open (path, "w"))
	local names = {}
	local all = controls ()
	for name in pairs (all) do names[#names + 1] = name end
	table.sort (names)
	for _, name in ipairs (names) do
		local ac = all[name]
		local d = ac:desc ()
		local ok, text = pcall (function () return ac:get_user_string () end)
		out:write (string.format ("%s\t%.6f\t%.6f\t%.6f\t%s\n", name, ac:get_value (), d.lower, d.upper, ok and text or ""))
	end
	out:close ()
end

if stage == "save" then
	local program = env ("VLK_PROGRAM")
	if program ~= "" then
		local p = insert:plugin (0)
		local record = p:preset_by_label (program)
		assert (record and record.valid, "no program named " .. program)
		assert (p:load_preset (record), "the program did not load: " .. program)
		print ("program " .. program)
		wait_for_cycles (4)
		write_values (env ("VLK_VALUES_FILE") .. ".program")
	end

	local all = controls ()
	for name, positions in env ("VLK_CHANGES"):gmatch ("([^=;]+)=([^;]+)") do
		local ac = all[name]
		assert (ac, "no control named " .. name)
		local d = ac:desc ()
		for position in positions:gmatch ("[^,]+") do
			local value = d.lower + tonumber (position) * (d.upper - d.lower)
			if d.integer_step == true or d.toggled then
				value = math.floor (value + 0.5)
			end
			ac:set_value (value, PBD.GroupControlDisposition.NoGroup)
			wait_for_cycles (4)
			assert (math.abs (ac:get_value () - value) <= 1e-6 * (d.upper - d.lower), name .. " did not take " .. value)
		end
	end
end

-- Enough cycles for every change to reach the signal path and settle.
wait_for_cycles (8)

if stage == "save" then
	Session:save_state ("")
end

write_values (env ("VLK_VALUES_FILE"))

-- Last, since Ardour's export now and then leaves its heap damaged for
-- whatever comes after it.
local export = Session:simple_export ()
assert (export:set_preset (env ("VLK_EXPORT_PRESET")), "unknown export preset")
export:set_folder (env ("VLK_OUT_DIR"))
export:set_name (stage)
export:set_range (0, math.tointeger (rate * seconds))
assert (export:run_export (), "export failed")
-- The test takes this file as the sign that the stage ran whole.
assert (io.open (env ("VLK_DONE_FILE"), "w")):close ()

export, insert, automatable, processor, track = nil, nil, nil, nil, nil
collectgarbage ()
close_session ()
quit ()
