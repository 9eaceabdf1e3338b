package com.vorn.halden.kx3;

/** The two history data files, the hours to display and the summarization interval (minutes). */
public final class HistorySettings {
    public final String instanceFile;
    public final String aggregateFile;
    public final int hours;
    public final int summarizationMinutes;

    private HistorySettings(String instanceFile, String aggregateFile, int hours,
            int summarizationMinutes) {
        this.instanceFile = instanceFile;
        this.aggregateFile = aggregateFile;
        this.hours = hours;
        this.summarizationMinutes = summarizationMinutes;
    }

    public static HistorySettings of(String instanceFile, String aggregateFile, int hours,
            int summarizationMinutes) throws DataAccessException {
        if (instanceFile == null || instanceFile.isEmpty()) {
            throw new DataAccessException("no instance history file given");
        }
        if (aggregateFile == null || aggregateFile.isEmpty()) {
            throw new DataAccessException("no aggregate history file given");
        }
        if (hours < 1) {
            throw new DataAccessException("hours to display must be at least 1, got " + hours);
        }
        if (summarizationMinutes < 1) {
            throw new DataAccessException(
                    "summarization interval must be at least 1 minute, got " + summarizationMinutes);
        }
        return new HistorySettings(instanceFile, aggregateFile, hours, summarizationMinutes);
    }
}
