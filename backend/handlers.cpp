#include "handlers.h"

void registerAllHandlers(BackendServer &server)
{
    registerCoreHandlers(server);
    registerStartupHandlers(server);
    registerPurchaseHandlers(server);
    registerFileHandlers(server);
}
