// SPDX-License-Identifier: MIT
#include "wait_for_consumer.h"

#include <cerrno>
#include <ctime>

// Short enough that a render ends without noticeable delay, long enough
// that polling costs next to nothing beside the render itself.
static const long poll_interval_ns = 10 * 1000 * 1000;

static bool wait_is_over(mlt_producer producer, mlt_consumer consumer, const consumer_error_watch &errors)
{
    // Some consumers keep running after a fatal error.
    return mlt_properties_get_int(MLT_PRODUCER_PROPERTIES(producer), "done") != 0 ||
           mlt_consumer_is_stopped(consumer) != 0 || errors.failed;
}

static void sleep_between_polls()
{
    timespec left = {0, poll_interval_ns};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

bool report_position(std::FILE *messages, int32_t position, int32_t &last_reported)
{
    if (position <= last_reported)
        return false;
    std::fprintf(messages, "Current Position: %10d\n", static_cast<int>(position));
    last_reported = position;
    return true;
}

void wait_for_consumer(std::FILE *messages, mlt_producer producer, mlt_consumer consumer, int stats_on,
                       const consumer_error_watch &errors)
{
    if (wait_is_over(producer, consumer, errors))
        return;
    int32_t last_reported = 0;
    for (;;) {
        if (wait_is_over(producer, consumer, errors))
            break;
        if (stats_on != 0)
            report_position(messages, static_cast<int32_t>(mlt_producer_position(producer)), last_reported);
        sleep_between_polls();
    }
    std::fputc('\n', messages);
}
