// Stands in for a running program that does not end on SIGTERM: it ignores the signal and waits
// until it is killed (or a minute has passed).
#include <csignal>
#include <unistd.h>

int main()
{
    std::signal(SIGTERM, SIG_IGN);
    for (int second = 0; second < 60; ++second)
        ::sleep(1);
    return 0;
}
