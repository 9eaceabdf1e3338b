package com.vorn.halden.kx3;

/**
 * A data-access class for the policy collectors' tests: the scenario table
 * (see ScenarioTable) with the setFilters overloads, setupDBH and
 * getManagedSystemName that the policy classes offer, each call recorded
 * with its arguments.
 */
public class PolicyScenarioTable extends ScenarioTable {
    public PolicyScenarioTable(String url, String login, String password) {
        super(url, login, password);
    }

    public int setupDBH(String instanceFile, String aggregateFile, String type, String host, String port,
                        String name, String user, String password) {
        scenario.record(String.join(" ", "setupDBH", instanceFile, aggregateFile, type, host, port, name, user,
                password));
        return scenario.step("setupDBH");
    }

    private void filters(String arguments) {
        scenario.record("setFilters " + arguments);
        scenario.step("setFilters");  // a "throw setFilters" directive makes the call fail
    }

    public void setFilters(String first) {
        filters("<" + first + ">");
    }

    @Override
    public void setFilters(String first, String second) {
        filters("<" + first + "> <" + second + ">");
    }

    public void setFilters(String first, String second, String third) {
        filters("<" + first + "> <" + second + "> <" + third + ">");
    }

    public void setFilters(String first, int hours) {
        filters("<" + first + "> int " + hours);
    }

    /** The four parts joined with "|", each in angle brackets. */
    public String getManagedSystemName(String shortHost, String application, String group, String instance) {
        scenario.record("getManagedSystemName");
        scenario.step("getManagedSystemName");
        return "<" + shortHost + ">|<" + application + ">|<" + group + ">|<" + instance + ">";
    }
}
