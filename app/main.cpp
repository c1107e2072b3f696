/*
 * Entry point: hands the arguments to app_main, which never returns.
 */
#include "app/app_main.h"

int main(int argc, char** argv)
{
    quillmark::app_main(argc, argv);
}
