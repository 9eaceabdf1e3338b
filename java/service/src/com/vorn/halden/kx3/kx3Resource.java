package com.vorn.halden.kx3;

import java.text.MessageFormat;
import java.util.MissingResourceException;
import java.util.ResourceBundle;

/**
 * Message texts of the agent, looked up by message identifier in the
 * message bundle of kx3msg_l10n.jar.
 */
public class kx3Resource {
    static final String BUNDLE_NAME = "com.vorn.halden.kx3.kx3Messages";

    public kx3Resource() {
    }

    /** The text of the message with this identifier; null when there is none. */
    public String getMessageText(String key) {
        return lookup(key);
    }

    /**
     * The text of the message with its arguments filled in. When the bundle
     * or the key is missing the record still says what happened: the
     * identifier followed by the arguments.
     */
    static String format(String key, Object... args) {
        String pattern = lookup(key);
        if (pattern == null) {
            StringBuilder text = new StringBuilder(key);
            for (Object arg : args) {
                text.append(' ').append(arg);
            }
            return text.toString();
        }
        return new MessageFormat(pattern).format(args);
    }

    private static String lookup(String key) {
        if (key == null) {
            return null;
        }
        try {
            return ResourceBundle.getBundle(BUNDLE_NAME).getString(key);
        } catch (MissingResourceException e) {
            return null;
        }
    }
}
