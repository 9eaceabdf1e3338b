package com.vorn.halden.kx3;

import java.time.Instant;
import java.time.LocalDateTime;
import java.time.ZoneId;

/** The agent's time texts, in local time. */
public final class Timestamps {
    private Timestamps() {
    }

    /**
     * The 16-character timestamp CYYMMDDHHMMSSmmm: the century digit and two
     * year digits (years since 1900), month, day, hour, minute, second and
     * milliseconds.
     */
    public static String tremac(long epochMillis) {
        LocalDateTime t = local(epochMillis);
        return String.format("%03d%02d%02d%02d%02d%02d%03d", t.getYear() - 1900, t.getMonthValue(),
                t.getDayOfMonth(), t.getHour(), t.getMinute(), t.getSecond(),
                t.getNano() / 1_000_000);
    }

    /** The 10-character time YYMMDDHHMM (two year digits), for the last-event and last-upload fields. */
    public static String minute(long epochMillis) {
        LocalDateTime t = local(epochMillis);
        return String.format("%02d%02d%02d%02d%02d", t.getYear() % 100, t.getMonthValue(),
                t.getDayOfMonth(), t.getHour(), t.getMinute());
    }

    private static LocalDateTime local(long epochMillis) {
        return LocalDateTime.ofInstant(Instant.ofEpochMilli(epochMillis), ZoneId.systemDefault());
    }
}
