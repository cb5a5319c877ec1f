// Keeps the shared test-support library non-empty while it has no other sources.
namespace lumo::testing_support {
int anchor = 0;
}
