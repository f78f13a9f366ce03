// The content configuration source reader: learns collections, schemas, loaders and the documentation
// sidebar from source text without running it.
export { scanCode, blankComments, matchedBody, splitTopLevel } from './scanner';
export { readKeyValue, readStringLiteral, readObjectLiteral, readArrayLiteral } from './literals';
export { declaredCollections, type DeclaredCollection } from './collections';
export { schemaExpression, isDocsSchema, schemaObjectFields, type SchemaProperty, type SchemaRead } from './schema-object';
export { globMatches, globBaseDir } from './globs';
export { readStarlightSidebar, usesStarlight, type ImportedModule, type StarlightSidebar, type SidebarItem } from './sidebar';
export { sidebarPositions, type SidebarEntry, type SidebarPosition } from './sidebar-order';
