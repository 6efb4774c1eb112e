#include "cli/command_line.h"
#include "cli/headless.h"
#include "ui/startup.h"

int main(int argc, char *argv[])
{
    // Commands that open no window run without a display or the window toolkit.
    if (!sentrel::cli::opensWindow(argc, argv))
        return sentrel::cli::runHeadless(argc, argv);
    return sentrel::runApplication(argc, argv);
}
