#pragma once

// TANDRIL_FOR_EACH(m, a, b, c) expands to m(a) m(b) m(c); an empty list expands to nothing.
// Used to generate structs and their codecs from one field list.
#define TANDRIL_PARENS ()
#define TANDRIL_EXPAND(...) TANDRIL_EXPAND4(TANDRIL_EXPAND4(TANDRIL_EXPAND4(TANDRIL_EXPAND4(__VA_ARGS__))))
#define TANDRIL_EXPAND4(...) TANDRIL_EXPAND3(TANDRIL_EXPAND3(TANDRIL_EXPAND3(TANDRIL_EXPAND3(__VA_ARGS__))))
#define TANDRIL_EXPAND3(...) TANDRIL_EXPAND2(TANDRIL_EXPAND2(TANDRIL_EXPAND2(TANDRIL_EXPAND2(__VA_ARGS__))))
#define TANDRIL_EXPAND2(...) TANDRIL_EXPAND1(TANDRIL_EXPAND1(TANDRIL_EXPAND1(TANDRIL_EXPAND1(__VA_ARGS__))))
#define TANDRIL_EXPAND1(...) __VA_ARGS__

#define TANDRIL_FOR_EACH(macro, ...) __VA_OPT__(TANDRIL_EXPAND(TANDRIL_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define TANDRIL_FOR_EACH_HELPER(macro, first, ...)                                                                     \
    macro(first) __VA_OPT__(TANDRIL_FOR_EACH_AGAIN TANDRIL_PARENS(macro, __VA_ARGS__))
#define TANDRIL_FOR_EACH_AGAIN() TANDRIL_FOR_EACH_HELPER

// Field lists are written as (Type, name) pairs.
#define TANDRIL_FIELD_TYPE(type, name) type
#define TANDRIL_FIELD_NAME(type, name) name

#define TANDRIL_STRINGIFY_ALL(...) #__VA_ARGS__
