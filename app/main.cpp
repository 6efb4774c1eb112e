#include "ui/startup.h"

int main(int argc, char *argv[])
{
    return sentrel::runApplication(argc, argv);
}
