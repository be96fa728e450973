-- Whether Ardour takes a factory program picked from its preset menu for the
-- user's change of it (headless, VST3). VLK_STAGE=pick creates the session
-- with the plug-in on two tracks, "Picked" and "Untouched", picks VLK_PROGRAM
-- on the first and saves; VLK_STAGE=reopen loads that session in a new
-- process, saves the snapshot "opened" at once (what Ardour itself made of
-- the session, before the plug-in has told it anything) and then the session
-- again. Each stage first waits until the plug-in has told Ardour what the
-- pick or the reopening changed: until Ardour's controls of "Picked" have
-- left the values they held before (pick) and then kept theirs through
-- VLK_SETTLE_CYCLES process cycles in a row (the plug-in tells after
-- Ardour's call, with its blocks and its message loop).
-- Settings come from the environment: VLK_STAGE, VLK_SESSION_DIR,
-- VLK_PLUGIN_ID, VLK_PROGRAM, VLK_SETTLE_CYCLES and VLK_DONE_FILE (created
-- once the session is saved).

dofile (os.getenv ("VLK_ARDOUR_SCRIPTS") .. "/session_common.lua")

local stage = env ("VLK_STAGE")
local settle = tonumber (env ("VLK_SETTLE_CYCLES"))

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:current_backend_name () == "Dummy", "the Dummy backend is not available")

local function wait_for_cycles (n)
	assert (ARDOUR.LuaAPI.wait_for_process_callback (n, 10000), "the engine does not run")
end

if stage == "pick" then
	assert (create_session (env ("VLK_SESSION_DIR"), "mark", 48000), "could not create the session")
	for _, name in ipairs ({ "Picked", "Untouched" }) do
		local tracks = Session:new_audio_track (2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
		local plugin = ARDOUR.LuaAPI.new_plugin (Session, env ("VLK_PLUGIN_ID"), ARDOUR.PluginType.VST3, "")
		assert (not plugin:isnil (), "the plug-in under test did not load")
		tracks:front ():add_processor_by_index (plugin, 0, nil, true)
		plugin, tracks = nil, nil
	end
else
	assert (load_session (env ("VLK_SESSION_DIR"), "mark"), "could not load the session")
	Session:save_state ("opened")
end
wait_for_cycles (4)

local processor = Session:route_by_name ("Picked"):nth_plugin (0)
assert (not processor:isnil (), "the plug-in is missing")
local automatable = processor:to_automatable ()

-- Ardour's controls of "Picked", as one line of text.
local function shown ()
	local values = {}
	for parameter in automatable:all_automatable_params ():iter () do
		local ac = automatable:automation_control (parameter, false)
		if not ac:isnil () then
			values[#values + 1] = string.format ("%s=%.6f", ac:name (), ac:get_value ())
		end
	end
	table.sort (values)
	return table.concat (values, ";")
end

local before = shown ()

if stage == "pick" then
	local plugin = processor:to_insert ():plugin (0)
	local record = plugin:preset_by_label (env ("VLK_PROGRAM"))
	assert (record and record.valid, "no program named " .. env ("VLK_PROGRAM"))
	assert (plugin:load_preset (record), "the program did not load")
	plugin = nil

	-- The program's values reach Ardour's controls.
	local waited = 0
	while shown () == before do
		assert (waited < 400, "Ardour's controls never showed the program")
		wait_for_cycles (1)
		waited = waited + 1
	end
end

-- Then they stay as they are for a while.
local last, steady, waited = shown (), 0, 0
while steady < settle do
	assert (waited < 40 * settle, "Ardour's controls never settled")
	wait_for_cycles (1)
	waited = waited + 1
	local now = shown ()
	steady = now == last and steady + 1 or 0
	last = now
end
print ("settled after " .. waited .. " cycles")

Session:save_state ("")
assert (io.open (env ("VLK_DONE_FILE"), "w")):close ()

automatable, processor = nil, nil
collectgarbage ()
close_session ()
quit ()
