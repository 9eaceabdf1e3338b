package com.vorn.halden.kx3.devserver;

/** A request the server cannot answer as asked: answered with an HTTP 4xx status and the message. */
final class BadRequestException extends Exception {
    private static final long serialVersionUID = 1L;
    final int status;

    BadRequestException(int status, String message) {
        super(message);
        this.status = status;
    }
}
