-- Loaded with dofile by the session scripts: inserts Hushwell in the given format (LV2 by its URI,
-- VST3 by its name) into a route at a processor index. Returns the processor and its plug-in, or
-- nil and the reason.
return function (session, route, format, uri, index)
	local plugin
	if format == "LV2" then
		plugin = ARDOUR.LuaAPI.new_plugin (session, uri, ARDOUR.PluginType.LV2, "")
	else
		plugin = ARDOUR.LuaAPI.new_plugin (session, "Hushwell", ARDOUR.PluginType.VST3, "")
	end
	if plugin:isnil () then return nil, "Ardour found no Hushwell " .. format end
	local instance = plugin:to_insert ():plugin (0)
	-- Another maker's plug-in may carry the same name.
	if instance:maker () ~= "velmora" then return nil, "the plug-in found is not ours: " .. instance:maker () end
	if route:add_processor_by_index (plugin, index, nil, true) ~= 0 then return nil, "Ardour did not insert the " .. format end
	return plugin, instance
end
