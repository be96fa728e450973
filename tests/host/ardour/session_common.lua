-- Shared by the session scripts: loaded with dofile from the folder the test
-- names in VLK_ARDOUR_SCRIPTS.

function env (name)
	local v = os.getenv (name)
	assert (v, name .. " is not set")
	return v
end

-- Installs the export preset in VLK_PRESET_FILE into Ardour's configuration
-- folder. Called once the session exists: Ardour discovers new plug-ins at
-- start only when that folder is new.
function install_export_preset ()
	local exportFolder = ARDOUR.user_config_directory (-1) .. "/export"
	-- Single-quoted for the shell, with any single quote in the path escaped.
	os.execute ("mkdir -p '" .. exportFolder:gsub ("'", "'\\''") .. "'")
	local source = assert (io.open (env ("VLK_PRESET_FILE"), "r"))
	local preset = source:read ("a")
	source:close ()
	local target = assert (io.open (exportFolder .. "/vlk-float.preset", "w"), "cannot write the export preset")
	target:write (preset)
	target:close ()
end
