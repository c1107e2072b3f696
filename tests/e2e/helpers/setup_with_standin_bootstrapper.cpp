// quillmark-setup as built, but carrying the stand-in bootstrapper instead of the real one.

#include "setup/launcher/launcher.h"

#include "carried_setup_webview.h"
#include "standin_bootstrapper.h"

int main(int, char** argv)
{
    return quillmark_setup::run_setup_launcher(argv, { standin_bootstrapper(), carried_setup_webview() });
}
