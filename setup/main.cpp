// The setup program's webview half. It is carried inside quillmark-setup, which starts it once
// WebKitGTK is known to load; started by itself it skips that check.

#include "setup/setup_entry.h"

#include "quillmark_installer_package.h"

int main(int argc, char** argv)
{
    quillmark_setup::setup_entry(argc, argv, { quillmark_installer_package() });
}
