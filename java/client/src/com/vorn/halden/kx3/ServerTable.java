package com.vorn.halden.kx3;

import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * Base of the classes that ask the management server: the agent's URL plus
 * the class's resource, with the filters of setFilters as query parameters
 * named by the class, in order.
 */
public abstract class ServerTable extends DataAccess {
    private final Layout layout;
    private final String resource;
    private final String[] parameters;

    protected ServerTable(String url, String login, String password, Layout layout,
            String resource, String... parameters) {
        super(url, login, password);
        this.layout = layout;
        this.resource = resource;
        this.parameters = parameters;
    }

    public Layout layout() {
        return layout;
    }

    @Override
    protected ResultTable fetch() throws DataAccessException {
        List<Object> values = filters();
        if (values.size() > parameters.length) {
            throw new DataAccessException("takes at most " + parameters.length + " filters ("
                    + String.join(", ", parameters) + "), got " + values.size());
        }
        Map<String, String> query = new LinkedHashMap<>();
        for (int i = 0; i < values.size(); i++) {
            Object value = values.get(i);
            if (value != null) {
                query.put(parameters[i], value.toString().trim());
            }
        }
        return ServerClient.get(url, resource, query, login, password, keyStoreFile(),
                keyStorePassword(), layout);
    }
}
