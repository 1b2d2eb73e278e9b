// Filled in as the component is built.
