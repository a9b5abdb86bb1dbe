/* The interface between the program and a module plug-in (".lhmod" file, a shared library).
   Plain C, so a module can be written in any language that makes C libraries.

   A module exports two functions:
     KS50ModuleHandler* CreateHandler(void);          null means failure
     void DestroyHandler(KS50ModuleHandler* handler); frees what CreateHandler made
   The handler object starts with a pointer to its table of operations (a module usually puts
   a KS50ModuleHandler first in its own structure). Names and values are NUL-terminated UTF-8
   texts, valid only during the call. A null operation behaves as a handler that does nothing:
   it takes no change, answers false and reports values unchanged. FilterState may return null
   for "unchanged"; the text it returns must stay valid until the next call on the handler. */
#ifndef KS50_MODULE_ABI_H
#define KS50_MODULE_ABI_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KS50ModuleHandler KS50ModuleHandler;

typedef struct KS50ModuleOps {
    /* Non-zero takes the change: no handler registered later sees it. */
    int (*OnStateChange)(KS50ModuleHandler* self, const char* name, const char* value);
    const char* (*FilterState)(KS50ModuleHandler* self, const char* name, const char* value);
    int (*QueryRestartMode)(KS50ModuleHandler* self);
    int (*QueryJumpToMenu)(KS50ModuleHandler* self);
    int (*QueryMuteGame)(KS50ModuleHandler* self);
    int (*QueryPause)(KS50ModuleHandler* self);
} KS50ModuleOps;

struct KS50ModuleHandler {
    const KS50ModuleOps* ops;
};

typedef KS50ModuleHandler* (*KS50CreateHandlerFunction)(void);
typedef void (*KS50DestroyHandlerFunction)(KS50ModuleHandler* handler);

#ifdef __cplusplus
}
#endif

#endif /* KS50_MODULE_ABI_H */
