package com.vorn.halden.kx3;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;

/**
 * Opens the data files of the Java side only when they are regular files
 * (symbolic links followed). Opening a named pipe for reading waits for a
 * writer, and a device such as /dev/zero never ends: either would leave a
 * request or the log worker's start stuck for good.
 *
 * <p>The check and the open are two steps; a file swapped for a pipe
 * between them can still block, which needs write access to the directory.
 */
public final class RegularFile {
    private RegularFile() {
    }

    /** Thrown when the path names something other than a regular file; the message names it. */
    public static final class NotRegularFileException extends IOException {
        private static final long serialVersionUID = 1L;

        NotRegularFileException(String message) {
            super(message);
        }
    }

    /**
     * Fails with a message naming the file ("<what> <absolute path> is not a
     * regular file (...)") unless it is one; NoSuchFileException when it
     * does not exist.
     */
    public static void check(Path path, String what) throws IOException {
        BasicFileAttributes a = Files.readAttributes(path, BasicFileAttributes.class);
        if (!a.isRegularFile()) {
            throw new NotRegularFileException(what + " " + path.toAbsolutePath() + " is not a regular file ("
                    + (a.isDirectory() ? "a directory" : "a device, pipe or socket") + ")");
        }
    }

    /** Opens the file for reading after {@link #check}. */
    public static InputStream open(Path path, String what) throws IOException {
        check(path, what);
        return Files.newInputStream(path);
    }
}
