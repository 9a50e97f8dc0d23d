// The web layer's OpenGL 1.1 subset: one fixed-function state record per rendering
// context, drawn through the WebGL context of the context's canvas. Internal to the web
// layer; the renderer only sees the GL entry points.
#pragma once

namespace web_gl {

struct FixedContext;

// A fresh context with OpenGL's initial state over the page's WebGL context `page`.
FixedContext* CreateFixedContext(int page);
void DeleteFixedContext(FixedContext* context);
// The context the GL entry points act on; null makes them do nothing, as GL does
// without a current context.
void MakeFixedContextCurrent(FixedContext* context);
int PageContextOf(const FixedContext* context);

}  // namespace web_gl
