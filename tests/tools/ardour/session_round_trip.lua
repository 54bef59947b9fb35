-- An Ardour session driven headless by ardour-lua (the Dummy backend), for the tests
-- of the LV2 and VST3 bundles in a real host. The caller defines `plan` first:
--   plan.dir, plan.name     the session's folder and name
--   plan.vst3_path          where Ardour finds VST3 bundles (scanned beforehand by
--                           its scanner, whose cache it reads)
--   plan.create             true: a new session with one bus: the test tone, then
--                           each of plan.plugins with its values set, saved; false:
--                           the saved session opened again
--   plan.plugins            { { type = "LV2" or "VST3", id = URI or VST3 plug-in name,
--                               values = { [n] = value, ... } }, ... } (n from 0)
--   plan.export             the folder the bus's sound is exported to, plan.frames long
-- It prints, for each plug-in k (from 1) and each of its input parameters n (from 0),
-- "value k n label value" as Ardour reads it, then "exported" once the export is done.

ARDOUR.config ():set_hide_dummy_backend (false)
ARDOUR.config ():set_plugin_path_vst3 (plan.vst3_path)
-- Plug-ins start afresh whenever the transport starts, as the tone does: an export
-- does not depend on what ran before it.
ARDOUR.config ():set_plugins_stop_with_transport (true)
assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no Dummy backend")

-- Ardour names a VST3 plug-in by its class id; the caller by its name.
local function uniqueId (p)
	if p.type ~= "VST3" then return p.id end
	for info in ARDOUR.LuaAPI.list_plugins ():iter () do
		if info.type == ARDOUR.PluginType.VST3 and info.name == p.id then return info.unique_id end
	end
	error ("Ardour knows no VST3 plug-in " .. p.id)
end

local bus
if plan.create then
	assert (create_session (plan.dir, plan.name, 48000), "cannot create the session")
	bus = Session:new_audio_route (2, 2, nil, 1, "vesk", ARDOUR.PresentationInfo.Flag.AudioBus,
	                               ARDOUR.PresentationInfo.max_order):front ()
	local tone = ARDOUR.LuaAPI.new_luaproc (Session, "Vesk Test Tone")
	assert (not tone:isnil (), "no test tone")
	bus:add_processor_by_index (tone, 0, nil, true)
	for k, p in ipairs (plan.plugins) do
		local proc = ARDOUR.LuaAPI.new_plugin (Session, uniqueId (p), ARDOUR.PluginType[p.type], "")
		assert (not proc:isnil (), "no plug-in " .. p.id)
		assert (bus:add_processor_by_index (proc, k, nil, true) == 0, "cannot add " .. p.id)
		for n, v in pairs (p.values) do
			assert (ARDOUR.LuaAPI.set_processor_param (proc, n, v), "cannot set parameter " .. n .. " of " .. p.id)
		end
	end
else
	assert (load_session (plan.dir, plan.name), "cannot open the session")
	bus = Session:route_by_name ("vesk")
	assert (not bus:isnil (), "the session lost its bus")
end

for k = 1, #plan.plugins do
	local proc = bus:nth_plugin (k)
	assert (not proc:isnil (), "the session lost plug-in " .. k)
	local plugin = proc:to_insert ():plugin (0)
	for n = 0, plugin:parameter_count () - 1 do
		local id, ok = plugin:nth_parameter (n, true)
		if ok and plugin:parameter_is_input (id) then
			local _, described = plugin:get_parameter_descriptor (id, ARDOUR.ParameterDescriptor ())
			local value = ARDOUR.LuaAPI.get_processor_param (proc, n, true)
			print (string.format ("value %d %d %s %.9g", k, n, described[2].label:gsub (" ", "_"), value))
		end
	end
end

local export = Session:simple_export ()
export:set_folder (plan.export)
export:set_range (0, plan.frames)
assert (export:set_preset ("7e3f2d1a-5c4b-4e8f-9a6d-0b1c2d3e4f50"), "no float export preset")
assert (export:run_export (), "the export failed")
print ("exported")

if plan.create then
	assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save the session")
end
close_session ()
