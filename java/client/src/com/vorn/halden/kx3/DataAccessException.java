package com.vorn.halden.kx3;

/** A data request that could not be answered; the message says why, naming what is at fault. */
public class DataAccessException extends Exception {
    private static final long serialVersionUID = 1L;

    public DataAccessException(String message) {
        super(message);
    }

    public DataAccessException(String message, Throwable cause) {
        super(message, cause);
    }
}
