package com.vorn.halden.kx3.devserver;

/**
 * Sums of aggregate history intervals: of one relation map, or of several
 * (a policy, a group). Counts that cannot be known without data are -1.
 */
final class Figures {
    long total;
    long success;
    long failed;
    long aborted;
    long violations;
    long totalMs;
    long minMs = -1;
    long maxMs = -1;
    long intervals;
    long violationIntervals;
    long availabilityIntervals;
    long longestSpanSeconds;
    long lastUpload;
    long lastViolation;

    void add(Figures o) {
        total += o.total;
        success += o.success;
        failed += o.failed;
        aborted += o.aborted;
        violations += o.violations;
        totalMs += o.totalMs;
        if (o.minMs >= 0 && (minMs < 0 || o.minMs < minMs)) {
            minMs = o.minMs;
        }
        maxMs = Math.max(maxMs, o.maxMs);
        intervals += o.intervals;
        violationIntervals += o.violationIntervals;
        availabilityIntervals += o.availabilityIntervals;
        longestSpanSeconds = Math.max(longestSpanSeconds, o.longestSpanSeconds);
        lastUpload = Math.max(lastUpload, o.lastUpload);
        lastViolation = Math.max(lastViolation, o.lastViolation);
    }

    boolean hasData() {
        return total > 0;
    }

    int average() {
        return total <= 0 ? -1 : (int) Math.round((double) totalMs / total);
    }

    int min() {
        return (int) minMs;
    }

    int max() {
        return (int) maxMs;
    }

    int totalCount() {
        return (int) total;
    }

    /** A count that means something only with data: -1 without. */
    int known(long count) {
        return hasData() ? (int) count : -1;
    }

    int performanceViolations() {
        return known(violations);
    }

    int availabilityViolations() {
        return known(failed + aborted);
    }

    int percentAvailable() {
        return hasData() ? (int) Math.round(success * 100.0 / total) : -1;
    }

    int percentOverThreshold() {
        return hasData() ? (int) Math.round(violations * 100.0 / total) : -1;
    }

    String status() {
        return !hasData() ? "UNKNOWN" : violations > 0 ? "VIOLATION" : "OK";
    }

    String statusText() {
        return !hasData() ? "No data in the window"
                : violations > 0 ? "Response time over threshold" : "Response time within threshold";
    }

    String availability() {
        return !hasData() ? "UNKNOWN" : failed + aborted > 0 ? "DEGRADED" : "AVAILABLE";
    }

    String availabilityText() {
        return !hasData() ? "No data in the window"
                : failed + aborted > 0 ? "Some transactions failed" : "All transactions succeeded";
    }
}
