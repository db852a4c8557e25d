#include "link/process_setup.h"
#include "ui/matrix_app.h"

int main(int argc, char **argv) {
    PrepareProcess();
    CMatrixApp app(argc, argv);
    app.InitInstance();
    EndByStopSignal();
    return 0;
}
