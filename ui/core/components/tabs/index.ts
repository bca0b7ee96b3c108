export { Tabs } from './Tabs'
export { TabsList } from './TabsList'
export { TabsTrigger } from './TabsTrigger'
export { TabsContent } from './TabsContent'
