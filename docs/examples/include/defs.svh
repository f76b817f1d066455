// Definitions that the string example of docs/api.md includes.
`define DEPTH 16
