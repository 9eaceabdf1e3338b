package com.vorn.halden.kx3.bridgetest;

import java.lang.ref.Cleaner;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * Counts the objects of each kind that are still reachable. A local
 * reference the bridge failed to delete keeps its object reachable, so after
 * a collection the count shows references left behind.
 */
public final class Liveness {
    private static final Cleaner CLEANER = Cleaner.create();
    private static final ConcurrentHashMap<String, AtomicInteger> LIVE = new ConcurrentHashMap<>();

    private Liveness() {
    }

    public static void track(Object object, String kind) {
        AtomicInteger count = LIVE.computeIfAbsent(kind, k -> new AtomicInteger());
        count.incrementAndGet();
        CLEANER.register(object, count::decrementAndGet);
    }

    /**
     * Collects until at most atMost objects of the kind are reachable or the
     * time runs out, and returns the count.
     */
    public static int awaitLive(String kind, int atMost, long timeoutMillis) {
        AtomicInteger count = LIVE.computeIfAbsent(kind, k -> new AtomicInteger());
        long end = System.nanoTime() + timeoutMillis * 1_000_000L;
        while (count.get() > atMost && System.nanoTime() < end) {
            System.gc();
            try {
                Thread.sleep(20);
            } catch (InterruptedException e) {
                break;
            }
        }
        return count.get();
    }
}
