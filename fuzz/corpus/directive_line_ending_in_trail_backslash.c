#include <a―
// c
#if __has_include(<a―
// c
#if X―__has_include(<a//b.h>)
#define A ―
#include <a//b.h>
#include <a　\
// c
