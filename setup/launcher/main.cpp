// quillmark-setup: the one file a person runs to install Quillmark.

#include "setup/launcher/launcher.h"

#include "quillmark_setup_webview.h"
#include "quillmark_webkit_bootstrapper.h"

int main(int, char** argv)
{
    return quillmark_setup::run_setup_launcher(
        argv, { quillmark_webkit_bootstrapper(), quillmark_setup_webview() });
}
