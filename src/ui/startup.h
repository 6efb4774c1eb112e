#pragma once

namespace sentrel {

// Starts the application: finds the program directory, fetches the password key,
// opens the store and shows the window. Answers the process exit code.
int runApplication(int argc, char *argv[]);

// The application's names, icon and desktop entry, as the windows show them.
void setApplicationIdentity();

} // namespace sentrel
