#include "nested_loops.h"

NestedLoops::Scope::Scope(NestedLoops& loops, Kind kind) : m_loops(loops), m_kind(kind) {
    ++m_loops.m_depth[Index(m_kind)];
}

NestedLoops::Scope::~Scope() {
    if (--m_loops.m_depth[Index(m_kind)] == 0 && m_kind == Kind::Modal) m_loops.m_lastModalEnded();
}
